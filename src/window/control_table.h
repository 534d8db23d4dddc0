#pragma once

#include <QString>
#include <span>

namespace window {

// Places and sizes are in twips, 15 to a pixel at 96 dots per inch.
constexpr int kTwipsPerPixel = 15;
constexpr int px(int twips) {
    return (twips + kTwipsPerPixel / 2) / kTwipsPerPixel;
}

enum class Kind { Group, Picture, Label, Text, MultiText, Button, Combo, Image, Line };

// Look flags of a control.
enum Look : unsigned {
    kPlain = 0,
    kGreyBackground = 1u << 0, // E0E0E0
    kCentred = 1u << 1,
    kRedText = 1u << 2,
    kBlackText = 1u << 3,
    kHidden = 1u << 4,
    kBorder = 1u << 5,     // picture area with the usual sunken border
    kValueFont = 1u << 6,  // 宋体 36 pt
    kUnitFont = 1u << 7,   // Perpetua Titling MT 18 pt, weight 300
    kButtonFont = 1u << 8, // 宋体 14.25 pt bold
};

// One control of the window: the container it sits in (empty: the window itself), its name,
// kind, place and size in twips relative to the container's top-left corner, start text or
// caption (UTF-8, the source of its translation in the "window" context), and look. The rows
// are in creation order, which is also the stacking order.
struct ControlRow {
    const char *container;
    const char *name;
    Kind kind;
    int x, y, width, height;
    const char *text;
    unsigned look;
};

std::span<const ControlRow> controlTable();

// The order Tab moves through the controls that take the focus; hidden ones are passed over.
std::span<const char *const> tabOrder();

// A row's text in the language of the window.
QString shownText(const ControlRow &row);

// The tooltip of the status light, before what the last exchange ended with.
QString lightToolTip();

// The window's caption and the footer line.
QString windowCaption();
QString footerText();

} // namespace window
