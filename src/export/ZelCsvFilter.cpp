/*
 * Turns rows of printed cell text into CSV lines: each cell is reduced to its plain value, quoted
 * if needed, and the joined rows go to the main stream in UTF-8.
 */
#include "kiv/export/ZelCsvFilter.h"

#include "kiv/platform/classes/Streams.h"

namespace kiv {

TZelCsvFilter::TZelCsvFilter(TComponent* AOwner) : TZelTableFilter(AOwner)
{
    SetDisplayName(QStringLiteral("Comma-separated values"));
    SetFileExtension(QStringLiteral("*.csv"));
}

QString TZelCsvFilter::CsvField(const QString& Printed)
{
    QString Text = ZelCellValue(Printed).Plain;
    if (!Text.contains(u',') && !Text.contains(u'"') && !Text.contains(u'\n') && !Text.contains(u'\r'))
        return Text;
    // Inner quotes are doubled before the outer ones are added: 5" becomes "5""".
    Text.replace(QLatin1String("\""), QLatin1String("\"\""));
    return u'"' + Text + u'"';
}

void TZelCsvFilter::WriteTable(const std::vector<QStringList>& Rows)
{
    QByteArray Out;
    for (const QStringList& Row : Rows) {
        QStringList Fields;
        Fields.reserve(Row.size());
        for (const QString& Text : Row)
            Fields << CsvField(Text);
        Out += Fields.join(u',').toUtf8();
        Out += "\r\n";
        // Flushes after about 1 MiB to bound memory; the remainder is written after the loop.
        if (Out.size() > (1 << 20)) {
            MainStream()->WriteBuffer(Out.constData(), Out.size());
            Out.clear();
        }
    }
    MainStream()->WriteBuffer(Out.constData(), Out.size());
}

} // namespace kiv
