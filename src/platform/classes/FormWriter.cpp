/*
 * Turns a form tree back into the text syntax that TFormParser reads. A TTextWriter walks the tree
 * recursively and appends to FOut, which Take hands over at the end. Indent is the nesting level
 * of the construct being written, two spaces each. Value adds no line break after a value, so the
 * same code serves properties, list items and FormatValue.
 */
#include "kiv/platform/classes/FormWriter.h"

#include <charconv>
#include <cmath>

namespace kiv {

namespace {

// Strings and binary data are broken into lines of about this many characters.
constexpr int LineLength = 64;

class TTextWriter {
public:
    // Moves the text out, so a writer is good for one result.
    QString Take() { return std::move(FOut); }

    void Object(const TFormObject& Object, int Indent)
    {
        // Indexed by Kind, so the order must match TFormObjectKind.
        static const char* const Keywords[] = {"object", "inherited", "inline"};
        Line(Indent);
        FOut += QLatin1String(Keywords[Object.Kind]) + QLatin1Char(' ');
        if (!Object.Name.isEmpty())
            FOut += Object.Name + QLatin1String(": ");
        FOut += Object.ClassName;
        if (Object.Index >= 0)
            FOut += QStringLiteral(" [%1]").arg(Object.Index);
        FOut += QLatin1Char('\n');
        Properties(Object.Properties, Indent + 1);
        // The this-> is needed because the parameter Object hides the method of the same name.
        for (const TFormObject& Child : Object.Children)
            this->Object(Child, Indent + 1);
        Line(Indent);
        FOut += QLatin1String("end\n");
    }

    void Value(const TFormValue& V) { Value(V, 0); }

private:
    void Line(int Indent) { FOut += QString(Indent * 2, QLatin1Char(' ')); }

    void Properties(const std::vector<TFormProperty>& Properties, int Indent)
    {
        for (const TFormProperty& Property : Properties) {
            Line(Indent);
            FOut += Property.Name + QLatin1String(" = ");
            Value(Property.Value, Indent);
            FOut += QLatin1Char('\n');
        }
    }

    void Value(const TFormValue& V, int Indent)
    {
        switch (V.Kind) {
        case fvInteger: FOut += QString::number(V.Integer); break;
        case fvFloat: Float(V.Float); break;
        case fvString: String(V.Text, Indent); break;
        case fvIdent: FOut += V.Text; break;
        case fvSet: FOut += QLatin1Char('[') + V.Idents.join(QLatin1String(", ")) + QLatin1Char(']'); break;
        case fvList:
            FOut += QLatin1Char('(');
            for (const TFormValue& Item : V.Items) {
                FOut += QLatin1Char('\n');
                Line(Indent + 1);
                Value(Item, Indent + 1);
            }
            FOut += QLatin1Char(')');
            break;
        case fvBinary: Binary(V.Bytes, Indent); break;
        case fvCollection:
            FOut += QLatin1Char('<');
            for (const TFormCollectionItem& Item : V.CollectionItems) {
                FOut += QLatin1Char('\n');
                Line(Indent + 1);
                FOut += QLatin1String("item\n");
                Properties(Item.Properties, Indent + 2);
                Line(Indent + 1);
                FOut += QLatin1String("end");
            }
            FOut += QLatin1Char('>');
            break;
        }
    }

    void Float(double X)
    {
        // The shortest text that reads back as the same double, always with a point or
        // an exponent so that it reads back as a number with a fraction.
        char Buffer[64];
        // The shortest form of a finite double takes at most 24 characters, so the buffer is large
        // enough.
        const auto Result = std::to_chars(Buffer, Buffer + sizeof Buffer, X);
        QString Text = QString::fromLatin1(Buffer, Result.ptr - Buffer);
        // 2 comes out as "2.0", which the parser would otherwise read as fvInteger; "2.5" and
        // "1e+30" stay as they are.
        if (!Text.contains(QLatin1Char('.')) && !Text.contains(QLatin1Char('e')))
            Text += QLatin1String(".0");
        FOut += Text;
    }

    void String(const QString& S, int Indent)
    {
        // The loop below writes nothing for an empty string, which would leave the property
        // without a value.
        if (S.isEmpty()) {
            FOut += QLatin1String("''");
            return;
        }
        int Used = 0;
        bool Quoted = false;
        for (qsizetype I = 0; I < S.size(); ++I) {
            // Used counts characters of S, not of the output, where a # code or a doubled quote is
            // longer. The test comes before a character is written, so a string of exactly 64 gets
            // no trailing '+', and the 65th character starts a new line.
            if (Used >= LineLength) {
                if (Quoted)
                    FOut += QLatin1Char('\'');
                Quoted = false;
                FOut += QLatin1String(" +\n");
                Line(Indent + 1);
                Used = 0;
            }
            const char16_t C = S[I].unicode();
            // Printable ASCII goes inside quotes; each other UTF-16 unit becomes a decimal # code.
            // Text after a code reopens the quotes, so in #13'5' the digit cannot be read as part
            // of the code.
            if (C >= 0x20 && C < 0x7F) {
                if (!Quoted)
                    FOut += QLatin1Char('\'');
                Quoted = true;
                FOut += QChar(C);
                if (C == '\'')
                    FOut += QChar(C);
            } else {
                if (Quoted)
                    FOut += QLatin1Char('\'');
                Quoted = false;
                FOut += QLatin1Char('#') + QString::number(C);
            }
            ++Used;
        }
        if (Quoted)
            FOut += QLatin1Char('\'');
    }

    void Binary(const QByteArray& Bytes, int Indent)
    {
        FOut += QLatin1Char('{');
        const QByteArray Hex = Bytes.toHex().toUpper();
        // 64 hex digits are 32 bytes, so 40 bytes give one line of 64 digits and one of 16. Empty
        // data gives {}.
        for (qsizetype I = 0; I < Hex.size(); I += LineLength) {
            FOut += QLatin1Char('\n');
            Line(Indent + 1);
            FOut += QString::fromLatin1(Hex.mid(I, LineLength));
        }
        FOut += QLatin1Char('}');
    }

    QString FOut;
};

} // namespace

QString TFormWriter::Format(const TFormObject& Tree)
{
    TTextWriter Writer;
    Writer.Object(Tree, 0);
    return Writer.Take();
}

QString TFormWriter::FormatValue(const TFormValue& Value)
{
    TTextWriter Writer;
    Writer.Value(Value);
    return Writer.Take();
}

} // namespace kiv
