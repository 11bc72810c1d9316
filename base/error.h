#pragma once

#include <QString>
#include <stdexcept>

// The one failure type of the program: a plain message, no code. what() is UTF-8.
class EZeltoError : public std::runtime_error {
public:
    explicit EZeltoError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromUtf8(what()); }
};
