#pragma once

#include "kiv/engine/KivRep.h"
#include "kiv/output/ZelFile.h"
#include "kiv/platform/forms/Form.h"
#include "kiv/platform/printer/FakePrinterBackend.h"

#include <QObject>
#include <QString>
#include <gtest/gtest.h>

#include <memory>

namespace kiv::testing {

/// The first child T of Parent whose Text (text(), toolTip() ...) is Wanted; a
/// failure naming Wanted when there is none.
template <class T, class TText>
T* ChildWith(QObject* Parent, TText Text, const QString& Wanted)
{
    for (T* Child : Parent->findChildren<T*>())
        if ((Child->*Text)() == Wanted)
            return Child;
    ADD_FAILURE() << "nothing shows " << Wanted.toStdString();
    return nullptr;
}

/// A fake print queue with letter and A5 paper at 96 dots per inch, two-sided
/// printing and two paper sources.
TFakeQueue LetterQueue(const QString& Name = QStringLiteral("letter"));

/// The pages each job of Backend printed, by the numbers LetterPages drew on them:
/// "1,2|4" for a job of pages 1 and 2, then one of page 4.
QString PrintedPages(const TFakePrinterBackend& Backend);

/// A finished page file of Count letter pages at 96 pixels per inch, each with a
/// black box, a grey frame near the paper's edges and its number in text.
std::unique_ptr<TZelZelFile> LetterPages(int Count);

// The form of a report to the screen over an in-memory table of Count rows, about 57
// to a letter page.
struct TScreenReport {
    explicit TScreenReport(int Count);
    ~TScreenReport();

    TForm Form;
    TKivReport* Report;
    TKivPage* Page;
};

} // namespace kiv::testing
