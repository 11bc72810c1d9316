#pragma once

#include <QString>
#include <exception>
#include <type_traits>
#include <utility>

// The default error report: the message, with a full stop added when it ends in a character
// above ".", in an error box captioned with the application title.
QString ErrorReportText(const QString& message);
void ShowErrorReport(const QString& message);
// Looks up the icons the error and message boxes show, which the desktop's icon theme finds
// only by searching its folders the first time (some 40 ms): once while the window idles,
// not when a lookup's failure is to be told.
void PrepareErrorReport();

// Wraps a handler that Qt's signal code calls: a failure must not unwind through Qt, so it
// is reported here, where it leaves the handler.
template <typename Handler>
auto Reported(Handler handler) {
    return [handler = std::move(handler)](auto&&... args) {
        try {
            // A signal may carry arguments its handler has no use for.
            if constexpr (std::is_invocable_v<const Handler&, decltype(args)...>)
                handler(std::forward<decltype(args)>(args)...);
            else
                handler();
        } catch (const std::exception& failure) {
            ShowErrorReport(QString::fromUtf8(failure.what()));
        }
    };
}
