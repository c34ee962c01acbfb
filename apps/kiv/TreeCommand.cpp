/*
 * Loads a form file and prints its component tree to standard output, one line per component,
 * recursing depth first so children follow their parent.
 */
#include "CommandLine.h"
#include "Commands.h"

#include "kiv/platform/forms/Form.h"

#include <cstdio>

namespace kiv::cli {

namespace {

void PrintTree(const TComponent& Component, const TComponent& Root, int Depth)
{
    // The width pads an empty string: depth 2 gives four spaces, depth 0 none.
    std::printf("%*s%s: %s\n", Depth * 2, "", qPrintable(Component.Name()), qPrintable(Component.ClassName()));
    Component.GetChildren([&](TComponent* Child) { PrintTree(*Child, Root, Depth + 1); }, &Root);
}

} // namespace

int TreeCommand(const QStringList& Args)
{
    const TArguments Arguments(Args, {});
    TForm Form;
    TReadOptions Options;
    Options.CompleteLoading = false; // showing a definition starts nothing
    Form.LoadFromFile(Arguments.SingleOperand("form file"), Options);
    PrintTree(Form, Form, 0);
    return 0;
}

} // namespace kiv::cli
