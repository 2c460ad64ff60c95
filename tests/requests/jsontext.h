#pragma once

#include <QtCore/QByteArray>

// JSON fixtures written with single quotes, so that they read without escaping: the text
// jsonText("{'ecus': ['E0']}") is {"ecus": ["E0"]}. (Raw string literals would be the other way,
// but moc misreads files that hold several of them.)
inline QByteArray jsonText(const char *text)
{
    QByteArray json(text);
    json.replace('\'', '"');
    return json;
}
