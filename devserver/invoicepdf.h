#pragma once

#include <QtCore/QByteArray>
#include <QtCore/QJsonObject>
#include <QtCore/QList>
#include <QtCore/QString>

namespace orvdev {

// What an invoice document shows.
struct InvoiceDocument {
    QString number;
    QString date; // already formatted
    QJsonObject billing;
    struct Line {
        QString description;
        qint64 netCents = 0;
    };
    QList<Line> lines;
    qint64 netCents = 0;
    qint64 vatCents = 0;
    qint64 grossCents = 0;
    int vatPercent = 22;
};

// A one-page A4 PDF of the invoice, written directly (the standard Helvetica fonts, no embedded
// font, text in the Windows-1252 encoding), so the server needs no graphics library and no
// display. Characters outside that encoding print as "?".
[[nodiscard]] QByteArray invoicePdf(const InvoiceDocument &document);

// "1.234,56 EUR": the amount as an Italian invoice writes it.
[[nodiscard]] QString invoiceEuro(qint64 cents);

} // namespace orvdev
