#pragma once

#include "link/operator_messages.h"

class QWidget;

namespace window {

// The operator's messages as QMessageBox, modal to the given window.
class MessageBoxes final : public seriallink::OperatorMessages {
public:
    explicit MessageBoxes(QWidget *parent) : m_parent(parent) {}
    void show(const QString &text, const QString &title, seriallink::MessageIcon icon) override;
    bool isShowing() const override { return m_showing > 0; }

private:
    QWidget *m_parent;
    int m_showing = 0;
};

} // namespace window
