#pragma once

#include <QString>

#include <stdexcept>

namespace tesmaro {

// The one failure of a channel call. A handler's own exception never crosses the boundary:
// the registry turns it into a ChannelError that carries its text.
class ChannelError : public std::runtime_error {
public:
    enum class Kind {
        Unregistered,   // no handler behind the channel's name
        UnknownMethod,  // the handler does not know the method
        BadArguments,   // an argument is missing or of the wrong type
        BadReply,       // the handler answered with a value the caller cannot read
        Failed,         // the service itself failed
    };

    ChannelError(QString channel, Kind kind, QString message);

    [[nodiscard]] const QString &channel() const { return _channel; }
    [[nodiscard]] Kind kind() const { return _kind; }
    [[nodiscard]] const QString &message() const { return _message; }

private:
    QString _channel;
    Kind _kind;
    QString _message;
};

} // namespace tesmaro
