// An alert as a Qt message box (Qt's own, never a native one). It answers
// once, with the index of the button pressed; its close box, Escape, and
// its destruction unanswered all count as the last button. Display thread
// only; it deletes itself once answered.
#pragma once

#include <QMessageBox>

#include <functional>
#include <vector>

#include "Display.h"

namespace display {

class QtAlert : public QMessageBox {
	Q_OBJECT

public:
	using Answer = std::function<void(int32 button)>;

	QtAlert(const AlertRequest& request, Answer answer);
	~QtAlert() override;

private:
	void Finish();
	void Deliver(int32 button);

	std::vector<QPushButton*> fButtons;	// by index
	Answer fAnswer;
};

}	// namespace display
