/*
 * Checks how a recorded page file becomes CSV, first for single fields, then for whole rows built
 * from text positions across two pages.
 */
#include "kiv/export/ZelCsvFilter.h"

#include "kiv/output/ZelFile.h"
#include "kiv/platform/classes/Streams.h"

#include <gtest/gtest.h>

using namespace kiv;

TEST(ZelCsvFilter, FieldsReadAsNumbersAndDatesWhereTheTextIsOneAndAreQuotedWhereNeeded)
{
    // A comma counts as a thousands separator only where the grouping fits: "1,234.50" loses it,
    // while "1,23.4" stays text and is quoted for its comma. In the same way 2/30/2026 is no real
    // date and stays as printed.
    const struct {
        const char* Printed;
        const char* Field;
    } Cases[] = {
        {"1,234.50", "1234.50"}, {"-$12", "-12"},          {"€7.25", "7.25"},       {"0042", "0042"},
        {"3/4/2026", "2026-03-04"}, {"13/40/2026", "13/40/2026"}, {"1,23.4", "\"1,23.4\""}, {"12a", "12a"},
        {"a,b", "\"a,b\""},      {"say \"hi\"", "\"say \"\"hi\"\"\""}, {"two\nlines", "\"two\nlines\""},
        {"2/30/2026", "2/30/2026"}, {"2026-01-05", "2026-01-05"}, {"", ""},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(TZelCsvFilter::CsvField(QString::fromUtf8(C.Printed)).toStdString(), C.Field) << C.Printed;
}

TEST(ZelCsvFilter, RowsRunTopToBottomAndTextsFallIntoColumnsByTheirPositions)
{
    TZelZelFile File;
    File.BeginDoc();
    // Drawn bottom row first; the second row lacks its middle column.
    File.Textout(10, 50, QStringLiteral("b1"));
    File.Textout(300, 50, QStringLiteral("2.5"));
    File.Textout(300, 20, QStringLiteral("1,000"));
    File.Textout(10, 20, QStringLiteral("a1"));
    File.Textout(150, 20, QStringLiteral("mid"));
    File.NewPage();
    File.Textout(10, 5, QStringLiteral("next page"));
    File.EndDoc();
    TZelCsvFilter Csv;
    TMemoryStream Out;
    Csv.GenerateToStream(File, Out, 0);
    // Columns hold across pages: "next page" at x 10 lands in the first one, and its row is padded
    // with empty fields to three.
    EXPECT_EQ(QString::fromUtf8(Out.Bytes()).toStdString(), "a1,mid,1000\r\nb1,,2.5\r\nnext page,,\r\n");
}
