/*
 * Builds a one-page PDF in memory as plain bytes. invoicePdf lays the invoice out from top to
 * bottom with a falling y, because PDF coordinates are points measured from the bottom left
 * corner. Each piece becomes drawing operators that Page appends to one stream, with text passing
 * through winAnsi and literal on the way. assemble then wraps the finished stream in numbered
 * objects and adds the offset table readers use to find them, so it has to run last.
 */
#include "invoicepdf.h"

#include <QtCore/QStringList>

using namespace Qt::StringLiterals;

namespace orvdev {

namespace {

// Windows-1252, which the standard fonts' WinAnsiEncoding follows.
QByteArray winAnsi(const QString &text)
{
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'€')
            bytes.append('\x80');
        else if (u == u'\u2019')
            bytes.append('\x92');
        else if (u == u'\u2013')
            bytes.append('\x96');
        else if (u == u'\u2014')
            bytes.append('\x97');
        else if ((u >= 0x20 && u < 0x7f) || (u >= 0xa0 && u <= 0xff))
            bytes.append(static_cast<char>(u));
        else
            bytes.append('?');
    }
    return bytes;
}

// A PDF literal string: the text between parentheses with its delimiters escaped.
QByteArray literal(const QString &text)
{
    QByteArray out = "(";
    // Escaping works on the encoded bytes, so "a(b" becomes (a\(b). An unescaped parenthesis or
    // backslash could end the string early or change the character after it.
    for (const char c : winAnsi(text)) {
        if (c == '(' || c == ')' || c == '\\')
            out.append('\\');
        out.append(c);
    }
    return out + ')';
}

// Later operators paint over earlier ones, so a background has to be filled before its text is
// written.
class Page {
public:
    void text(double x, double y, const QString &value, bool bold = false, double size = 10,
              const char *colour = "0.13 0.16 0.22")
    {
        // Each call sets its own colour and font, so nothing depends on the call before. F1 and F2
        // must match the font names in the page resources that assemble writes.
        m_stream += "BT "_ba + colour + " rg /"_ba + (bold ? "F2" : "F1") + ' '
                    + QByteArray::number(size) + " Tf " + QByteArray::number(x) + ' '
                    + QByteArray::number(y) + " Td " + literal(value) + " Tj ET\n";
    }
    // Right-aligned at `right`, with the width estimated from Helvetica's average advance.
    void textRight(double right, double y, const QString &value, bool bold = false,
                   double size = 10)
    {
        // "10,00 EUR" has 9 characters: at size 10 in the regular font it is taken as 9 * 10 *
        // 0.54 = 48.6 points wide, so with right = 539 it starts at 490.4.
        text(right - value.size() * size * (bold ? 0.58 : 0.54), y, value, bold, size);
    }
    void fill(double x, double y, double w, double h, const char *colour)
    {
        m_stream += colour + " rg "_ba + QByteArray::number(x) + ' ' + QByteArray::number(y) + ' '
                    + QByteArray::number(w) + ' ' + QByteArray::number(h) + " re f\n";
    }
    void rule(double x1, double x2, double y)
    {
        m_stream += "0.8 0.83 0.88 RG 0.6 w "_ba + QByteArray::number(x1) + ' '
                    + QByteArray::number(y) + " m " + QByteArray::number(x2) + ' '
                    + QByteArray::number(y) + " l S\n";
    }
    [[nodiscard]] const QByteArray &stream() const { return m_stream; }

private:
    QByteArray m_stream;
};

QByteArray assemble(const QByteArray &content)
{
    // An object's number is its position here plus one, and references such as "6 0 R" are written
    // out by hand, so reordering or inserting an entry means renumbering them. /Length counts only
    // the content bytes, not the line breaks around them.
    const QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Resources << /Font << /F1 4 0 R "
        "/F2 5 0 R >> >> /Contents 6 0 R >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica-Bold /Encoding /WinAnsiEncoding >>",
        "<< /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content
            + "\nendstream",
    };
    // The comment line of bytes above 127 marks the file as binary for tools that would otherwise
    // treat it as text.
    QByteArray pdf = "%PDF-1.4\n%\xe2\xe3\xcf\xd3\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so the offset points at its "N 0 obj" line.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    // Entry 0 is the head of the free list. Each entry must be exactly 20 bytes, hence the ten
    // padded digits and the space before the line break.
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        pdf += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1)
           + " /Root 1 0 R >>\nstartxref\n" + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace

QString invoiceEuro(qint64 cents)
{
    const bool negative = cents < 0;
    // The sign is split off first, so -5 cents gives whole 0 and rest 5 and prints as "-0,05 EUR".
    const qint64 whole = (negative ? -cents : cents) / 100;
    const qint64 rest = (negative ? -cents : cents) % 100;
    QString digits = QString::number(whole);
    // Dots go in from the right, so the positions still to come stay valid: "1234567" becomes
    // "1234.567", then "1.234.567". Three digits or fewer get none.
    for (qsizetype at = digits.size() - 3; at > 0; at -= 3)
        digits.insert(at, u'.');
    return (negative ? u"-"_s : QString()) + digits + u','
           + u"%1"_s.arg(static_cast<int>(rest), 2, 10, QChar(u'0')) + u" EUR"_s;
}

QByteArray invoicePdf(const InvoiceDocument &document)
{
    Page page;
    const double left = 56;
    const double right = 539;
    // Header band in the product's dark look with its cyan accent.
    page.fill(0, 762, 595, 80, "0.027 0.043 0.071");
    page.fill(0, 758, 595, 4, "0 0.9 1");
    page.text(left, 806, u"Orvanta Global"_s, true, 20, "0.9 0.93 0.97");
    page.text(left, 786, u"Servizio file ECU"_s, false, 10, "0.54 0.59 0.67");
    page.text(right - 96, 806, u"FATTURA"_s, true, 16, "0 0.9 1");

    double y = 720;
    page.text(left, y, u"Fattura n. "_s + document.number, true, 14);
    page.textRight(right, y, u"Data: "_s + document.date);
    y -= 34;
    page.text(left, y, u"Intestata a"_s, true, 9, "0.36 0.41 0.49");
    y -= 16;
    const QJsonObject &b = document.billing;
    // A missing or non-text billing field reads as an empty string, which the code below leaves
    // out.
    const auto field = [&b](const char *name) {
        return b.value(QLatin1StringView(name)).toString();
    };
    QStringList address;
    for (const QString &line :
         {field("name"), field("address"),
          QStringList{field("postalCode"), field("city"),
                      field("province").isEmpty() ? QString() : u"("_s + field("province") + u")"_s}
              .join(u' ')
              .simplified(),
          field("country")}) {
        // Empty lines leave no gap. With no city, the joined line shrinks from "20100  (MI)" to
        // "20100 (MI)".
        if (!line.trimmed().isEmpty())
            address.append(line.trimmed());
    }
    if (!field("vatId").isEmpty())
        address.append(u"P. IVA "_s + field("vatId"));
    if (!field("taxCode").isEmpty())
        address.append(u"C.F. "_s + field("taxCode"));
    for (qsizetype i = 0; i < address.size(); ++i) {
        page.text(left, y, address.at(i), i == 0, 11);
        y -= 15;
    }

    y -= 24;
    page.fill(left - 6, y - 6, right - left + 12, 22, "0.93 0.95 0.97");
    page.text(left, y, u"Descrizione"_s, true, 10);
    page.textRight(right, y, u"Imponibile"_s, true, 10);
    y -= 26;
    for (const InvoiceDocument::Line &line : document.lines) {
        page.text(left, y, line.description, false, 10);
        // Amounts and totals are printed as given; nothing here adds up the lines or works out the
        // tax.
        page.textRight(right, y, invoiceEuro(line.netCents), false, 10);
        y -= 18;
        page.rule(left, right, y + 8);
    }
    y -= 16;
    page.text(360, y, u"Imponibile"_s, false, 10);
    page.textRight(right, y, invoiceEuro(document.netCents));
    y -= 18;
    // Only "%1" is replaced and the last percent sign stays, giving "IVA 22%".
    page.text(360, y, u"IVA %1%"_s.arg(document.vatPercent), false, 10);
    page.textRight(right, y, invoiceEuro(document.vatCents));
    y -= 8;
    page.rule(360, right, y);
    y -= 18;
    page.text(360, y, u"Totale"_s, true, 12);
    page.textRight(right, y, invoiceEuro(document.grossCents), true, 12);

    page.text(left, 60, u"Documento generato dal server locale di prova."_s, false, 8,
              "0.54 0.59 0.67");
    return assemble(page.stream());
}

} // namespace orvdev
