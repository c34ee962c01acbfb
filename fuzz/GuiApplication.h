#pragma once

/// Creates the offscreen GUI application that the targets which draw or lay out text
/// need (fonts need one; the offscreen platform needs no display). For
/// LLVMFuzzerInitialize; answers 0.
int StartGuiApplication(int* Argc, char*** Argv);
