// Constants of the interface kit: resizing modes, view and window flags,
// alignment, alert kinds, border styles.
#pragma once

#include "SupportDefs.h"

// Resizing modes. Horizontally: LEFT keeps both edges at their distance
// from the parent's left edge, RIGHT from its right edge, LEFT_RIGHT keeps
// each edge at its own side (the view grows), H_CENTER moves by half the
// change. The same holds vertically.
enum : uint32 {
	B_FOLLOW_LEFT = 0x0001,
	B_FOLLOW_RIGHT = 0x0002,
	B_FOLLOW_LEFT_RIGHT = B_FOLLOW_LEFT | B_FOLLOW_RIGHT,
	B_FOLLOW_H_CENTER = 0x0004,
	B_FOLLOW_TOP = 0x0010,
	B_FOLLOW_BOTTOM = 0x0020,
	B_FOLLOW_TOP_BOTTOM = B_FOLLOW_TOP | B_FOLLOW_BOTTOM,
	B_FOLLOW_V_CENTER = 0x0040,
	B_FOLLOW_NONE = B_FOLLOW_LEFT | B_FOLLOW_TOP,
	B_FOLLOW_ALL_SIDES = B_FOLLOW_LEFT_RIGHT | B_FOLLOW_TOP_BOTTOM,
	B_FOLLOW_ALL = B_FOLLOW_ALL_SIDES,
};

// View flags.
enum : uint32 {
	B_WILL_DRAW = 0x0001,
	B_PULSE_NEEDED = 0x0002,
	B_NAVIGABLE_JUMP = 0x0004,
	B_FRAME_EVENTS = 0x0008,
	B_NAVIGABLE = 0x0010,
	B_FULL_UPDATE_ON_RESIZE = 0x0020,
};

enum window_type {
	B_UNTYPED_WINDOW = 0,
	B_TITLED_WINDOW = 1,
	B_MODAL_WINDOW = 3,
	B_DOCUMENT_WINDOW = 11,
	B_BORDERED_WINDOW = 20,
	B_FLOATING_WINDOW = 21,
};

// Window flags.
enum : uint32 {
	B_NOT_MOVABLE = 0x0001,
	B_NOT_CLOSABLE = 0x0020,
	B_NOT_ZOOMABLE = 0x0040,
	B_NOT_MINIMIZABLE = 0x4000,
	B_NOT_RESIZABLE = 0x0002,
	B_NOT_H_RESIZABLE = 0x0004,
	B_NOT_V_RESIZABLE = 0x0008,
};

enum : uint32 {
	B_CURRENT_WORKSPACE = 0,
	B_ALL_WORKSPACES = 0xffffffff,
};

enum alignment {
	B_ALIGN_LEFT,
	B_ALIGN_RIGHT,
	B_ALIGN_CENTER,
};

enum border_style {
	B_PLAIN_BORDER,
	B_FANCY_BORDER,
	B_NO_BORDER,
};

enum alert_type {
	B_EMPTY_ALERT = 0,
	B_INFO_ALERT,
	B_IDEA_ALERT,
	B_WARNING_ALERT,
	B_STOP_ALERT,
};

enum button_width {
	B_WIDTH_AS_USUAL,
	B_WIDTH_FROM_WIDEST,
	B_WIDTH_FROM_LABEL,
};

enum {
	B_CONTROL_OFF = 0,
	B_CONTROL_ON = 1,
};
