#include "QtPlainView.h"

namespace display {

QtPlainView::QtPlainView(QtWindow& window, ObjectId id, QWidget* parent) : QWidget(parent), QtView(window, id) {}

}	// namespace display
