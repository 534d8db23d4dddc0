#pragma once

#include <QString>

namespace window {

enum class MessageIcon { None, Warning };

// The one way the handlers speak to the operator: a modal box with an OK button that
// returns when the operator closes it. Tests put a recorder in its place.
class OperatorMessages {
public:
    virtual ~OperatorMessages();
    virtual void show(const QString &text, const QString &title = {},
                      MessageIcon icon = MessageIcon::None) = 0;
    // True while a box is on screen: its nested event loop still delivers timer ticks.
    virtual bool isShowing() const = 0;
};

} // namespace window
