// Conversions between the kits' plain types and Qt's.
#pragma once

#include <QColor>
#include <QRect>
#include <QString>

#include <algorithm>
#include <cmath>
#include <string>

#include "GraphicsDefs.h"
#include "InterfaceDefs.h"
#include "Rect.h"

namespace display {

// Edges are inclusive: BRect(0, 0, 301, 141) is QRect(0, 0, 302, 142).
inline QRect ToQRect(const BRect& rect)
{
	int left = static_cast<int>(std::lround(rect.left));
	int top = static_cast<int>(std::lround(rect.top));
	int right = static_cast<int>(std::lround(rect.right));
	int bottom = static_cast<int>(std::lround(rect.bottom));
	return QRect(left, top, std::max(0, right - left + 1), std::max(0, bottom - top + 1));
}

inline BRect ToBRect(const QRect& rect)
{
	return BRect(rect.left(), rect.top(), rect.left() + rect.width() - 1, rect.top() + rect.height() - 1);
}

inline QColor ToQColor(rgb_color color)
{
	return QColor(color.red, color.green, color.blue, color.alpha);
}

inline Qt::Alignment ToQtAlignment(alignment horizontal)
{
	switch (horizontal) {
		case B_ALIGN_RIGHT:
			return Qt::AlignRight | Qt::AlignVCenter;
		case B_ALIGN_CENTER:
			return Qt::AlignHCenter | Qt::AlignVCenter;
		case B_ALIGN_LEFT:
			break;
	}
	return Qt::AlignLeft | Qt::AlignVCenter;
}

// Texts cross as UTF-8.
inline QString ToQString(const std::string& text) { return QString::fromStdString(text); }

// A label shows '&' as itself; Qt would take it for a mnemonic marker.
inline QString ToLabel(const std::string& text) { return ToQString(text).replace('&', QStringLiteral("&&")); }

}	// namespace display
