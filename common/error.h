#pragma once

#include <QString>

#include <exception>
#include <new>
#include <stdexcept>

namespace kestrin {

/// @brief The one failure type of the core. Its message is meant for the
/// user: it names the file (where there is one) and what went wrong.
class KestrinError : public std::runtime_error {
public:
    explicit KestrinError(const QString& message)
        : std::runtime_error(message.toStdString()), message_(message) {}

    /// @brief The message as Unicode text, for message boxes and stderr.
    const QString& message() const noexcept { return message_; }

private:
    QString message_;
};

/// @brief What to tell the user of @p failure, caught where a user's
/// operation ends: a KestrinError's own message; for memory that ran out,
/// @p out_of_memory (which the steps that can run out name with their file)
/// or else "Out of memory"; for anything else its description.
inline QString message_of(const std::exception& failure, const QString& out_of_memory = QString())
{
    if (const auto* error = dynamic_cast<const KestrinError*>(&failure))
        return error->message();
    if (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr)
        return out_of_memory.isEmpty() ? QStringLiteral("Out of memory") : out_of_memory;
    return QString::fromLocal8Bit(failure.what());
}

} // namespace kestrin
