#pragma once

#include "window/operator_messages.h"

#include <QList>
#include <functional>

namespace testsupport {

struct ShownMessage {
    QString text;
    QString title;
    window::MessageIcon icon;
};

// Records every message box instead of blocking. whileShown, when set, runs while the
// "box" is on screen, standing for the events a modal box's nested loop delivers.
class RecordingMessages final : public window::OperatorMessages {
public:
    void show(const QString &text, const QString &title, window::MessageIcon icon) override {
        shown.append({text, title, icon});
        if (whileShown) {
            ++m_showing;
            whileShown();
            --m_showing;
        }
    }
    bool isShowing() const override { return m_showing > 0; }

    QStringList texts() const {
        QStringList list;
        for (const ShownMessage &m : shown)
            list << m.text;
        return list;
    }

    QList<ShownMessage> shown;
    std::function<void()> whileShown;

private:
    int m_showing = 0;
};

} // namespace testsupport
