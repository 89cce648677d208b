#pragma once

#include <QList>
#include <QStringView>

namespace gal::layout {

// What a control of the window is, and so how it is made and what it says to a screen
// reader.
enum class Kind {
    Caption,  // a label naming the text box it speaks of
    Hint,  // a label describing the control it speaks of
    StepMarker,  // the number of the step whose button it speaks of
    Credit,  // the credit banner
    TextBox,
    Button,
    FileList,
    Frame,
    Shape,  // a rectangle drawn under the controls it frames
    Option,  // the option buttons of one parent form one group
    Check,
    Progress,  // the progress of a scan or a build, hidden while none runs
};

// The fonts of the window: the designer's 8.25-point sans, in bold, the step numbers, and
// the two Arial labels.
enum class Face { Window, Bold, Step, Hint, Credit };

// How a control looks beyond its font.
enum class Look {
    Plain,
    LightYellow,  // a text box on red 255, green 255, blue 128
    Shadow,  // light blue text, under the banner drawn again on top of it
    OnTop,  // drawn over what lies under it, with no background of its own
};

// One control of the window.
struct Control {
    QStringView name;  // objectName: the designer's name, a control array's index after "_"
    Kind kind;
    QStringView text;  // the caption, or the text when the window is shown
    Face face = Face::Window;
    int left = 0, top = 0, width = 0, height = 0;  // twips; within the parent's area
    int tab = 0;  // place in the tab order from 1; 0: none
    QStringView speaksOf = {};  // the control a label names, describes or numbers
    QStringView parent = {};  // a frame it lies in; empty: the window
    Look look = Look::Plain;
    bool selected = false;  // an option selected when the window is shown
    QStringView accessibleName = {};  // for a control no label names
};

// The window's client area in twips.
constexpr int windowWidthTwips = 9285;
constexpr int windowHeightTwips = 7095;

// Every control, in the window's visual order (top to bottom, the left column first),
// which is also the order they are made in.
const QList<Control> &windowControls();

}  // namespace gal::layout
