// Points and rectangles in view coordinates. A rectangle's edges are
// inclusive: (0, 0, 301, 141) is 301 units wide and covers 302 x 142 pixels.
#pragma once

class BPoint {
public:
	constexpr BPoint() = default;
	constexpr BPoint(float px, float py) : x(px), y(py) {}
	constexpr bool operator==(const BPoint&) const = default;

	float x = 0;
	float y = 0;
};

class BRect {
public:
	constexpr BRect() = default;
	constexpr BRect(float l, float t, float r, float b) : left(l), top(t), right(r), bottom(b) {}

	constexpr float Width() const { return right - left; }
	constexpr float Height() const { return bottom - top; }
	constexpr BPoint LeftTop() const { return {left, top}; }
	constexpr bool IsValid() const { return left <= right && top <= bottom; }

	constexpr void OffsetBy(float dx, float dy)
	{
		left += dx;
		right += dx;
		top += dy;
		bottom += dy;
	}

	constexpr bool operator==(const BRect&) const = default;

	float left = 0;
	float top = 0;
	float right = -1;
	float bottom = -1;
};
