#pragma once

class QWidget;

namespace window {

// The status light: three lamps in one place, the one in front showing. A lamp raised is in
// front at once, for everyone who asks; the light is painted only by paint(), and only when
// the lamp in front is another than when it was last painted. A request raises the yellow
// lamp and its reply the green one back: painted after both, the light would be drawn again
// with the same pixels.
class StatusLight {
public:
    // The lamps share a container; the one made last is in front.
    StatusLight(QWidget &red, QWidget &yellow, QWidget &green);

    // False when the lamp was in front already.
    bool raise(QWidget &lamp);
    void paint();
    const QWidget *front() const { return m_front; }

private:
    QWidget *m_front;
    QWidget *m_painted; // in front when the light was last painted
};

} // namespace window
