/*
 * Checks how the application object answers message boxes, reports exceptions and pumps messages,
 * with handlers installed and without them. Application() keeps its handlers from one test to the
 * next, so the tests that install some run on a fixture that clears them afterwards. An exception
 * that finds no exception handler goes on to the message box, where the test's own box handler
 * records its text.
 */
#include "kiv/platform/forms/Application.h"
#include "kiv/platform/forms/Screen.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace kiv;

namespace {

// Installs message-box and exception handlers for one test and removes them after.
class ApplicationTest : public ::testing::Test {
protected:
    // Handlers capture locals of a test by reference, so one left installed could be called after
    // those locals are gone.
    void TearDown() override
    {
        Application().SetMessageBoxHandler({});
        Application().SetOnException({});
        Application().SetProcessMessagesHandler({});
    }
};

} // namespace

TEST(DefaultMessageBoxAnswer, IsTheDefaultButtonOfEachKind)
{
    // The answer is the button marked by MB_DEFBUTTON2 or 3, else the first: the third of Yes, No,
    // Cancel gives IDCANCEL. Icon bits don't matter, and the unknown kind 0xF falls back to IDOK.
    const struct {
        unsigned Flags;
        int Answer;
    } Cases[] = {
        {MB_OK, IDOK},
        {MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
        {MB_YESNOCANCEL | MB_ICONQUESTION, IDYES},
        {MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
        {MB_YESNO | MB_DEFBUTTON2, IDNO},
        {0xF, IDOK},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(DefaultMessageBoxAnswer(Case.Flags), Case.Answer) << Case.Flags;
}

TEST_F(ApplicationTest, HandleExceptionShowsTheMessageAndKeepsAbortSilent)
{
    QStringList Shown;
    Application().SetMessageBoxHandler([&](const QString& Text, const QString&, unsigned Flags) {
        Shown << Text;
        EXPECT_EQ(Flags, MB_OK | MB_ICONSTOP);
        return IDOK;
    });
    Application().HandleException(EConvertError(QStringLiteral("bad value")));
    // EAbort stands between two reported errors, so a list of exactly two texts proves that it
    // opened no box.
    Application().HandleException(EAbort());
    Application().HandleException(std::runtime_error("plain"));
    EXPECT_EQ(Shown, (QStringList{QStringLiteral("bad value"), QStringLiteral("plain")}));
}

TEST_F(ApplicationTest, AnInstalledExceptionHandlerSeesEveryError)
{
    int Seen = 0;
    Application().SetOnException([&](const std::exception&) { ++Seen; });
    // Silence for EAbort belongs to the message-box path only; an installed handler gets it too,
    // hence the count of 2.
    Application().HandleException(EAbort());
    Application().HandleException(Exception(QStringLiteral("x")));
    EXPECT_EQ(Seen, 2);
}

TEST_F(ApplicationTest, HandlersAnswerMessageBoxAndProcessMessages)
{
    int Pumped = 0;
    Application().SetProcessMessagesHandler([&] { ++Pumped; });
    Application().ProcessMessages();
    EXPECT_EQ(Pumped, 1);

    EXPECT_EQ(Application().MessageBox(QStringLiteral("Abort Report?"), {}, MB_YESNOCANCEL | MB_DEFBUTTON3),
              IDCANCEL);
    // These flags alone would give IDYES, the first button, so IDNO can only have come from the
    // handler.
    Application().SetMessageBoxHandler([](const QString&, const QString&, unsigned) { return IDNO; });
    EXPECT_EQ(Application().MessageBox(QStringLiteral("Abort Report?"), {}, MB_YESNOCANCEL), IDNO);
}

TEST(RequireGuiApplication, PassesWhenTheTestsGuiApplicationExists)
{
    EXPECT_NO_THROW(RequireGuiApplication("Drawing"));
}

TEST(Screen, ReportsALogicalResolution)
{
    // The offscreen platform of the tests has a screen of its own; a resolution must
    // come out either way, and never 0 (every layout divides by it).
    EXPECT_GT(Screen().PixelsPerInch(), 0);
}
