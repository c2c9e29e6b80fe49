// A window written against the kits alone, for driving from outside the
// process: a box with a labelled text field and a check box, and two
// buttons, laid out by frames. Prints what its handlers receive, one line
// each, and when the window's thread has ended.
// usage: kits_xvfb_demo LEFT TOP RIGHT BOTTOM
#include <cstdio>
#include <cstdlib>

#include "Box.h"
#include "Button.h"
#include "CheckBox.h"
#include "Display.h"
#include "Message.h"
#include "OS.h"
#include "TextControl.h"
#include "View.h"
#include "Window.h"

namespace {

enum : uint32 { kOutput = 'NGED', kRun = '_RUN', kSave = 'N_OK', kAbout = 'BOUT' };

constexpr uint32 kControlFlags = B_WILL_DRAW | B_FRAME_EVENTS | B_NAVIGABLE;

class DemoView : public BView {
public:
	DemoView() : BView(BRect(0, 0, 301, 141), nullptr, B_FOLLOW_ALL_SIDES, B_WILL_DRAW | B_NAVIGABLE)
	{
		auto* box = new BBox(BRect(8, 7, 295, 99), "box", B_FOLLOW_ALL_SIDES, kControlFlags);
		box->SetLabel("");
		fField = new BTextControl(BRect(5, 5, 270, 20), "field", "Output", "", new BMessage(kOutput),
			B_FOLLOW_ALL_SIDES, kControlFlags);
		fField->SetDivider(40);
		fField->SetAlignment(B_ALIGN_RIGHT, B_ALIGN_LEFT);
		box->AddChild(fField);
		fCheckBox = new BCheckBox(BRect(7, 41, 142, 59), "check", "Run script on save", new BMessage(kRun),
			B_FOLLOW_ALL_SIDES, kControlFlags);
		box->AddChild(fCheckBox);
		AddChild(box);
		fSave = new BButton(BRect(179, 111, 295, 135), "save", "Save", new BMessage(kSave),
			B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, kControlFlags);
		AddChild(fSave);
		fAbout = new BButton(BRect(57, 111, 173, 135), "about", "About...", new BMessage(kAbout),
			B_FOLLOW_RIGHT | B_FOLLOW_BOTTOM, kControlFlags);
		AddChild(fAbout);
		SetViewColor(219, 219, 219);
	}

	void AttachedToWindow() override
	{
		for (BInvoker* control : {static_cast<BInvoker*>(fField), static_cast<BInvoker*>(fCheckBox),
				 static_cast<BInvoker*>(fSave), static_cast<BInvoker*>(fAbout)})
			control->SetTarget(this);
		BView::AttachedToWindow();
	}

	void MessageReceived(BMessage* message) override
	{
		switch (message->what) {
			case kOutput:
				std::printf("output: %s\n", fField->Text());
				break;
			case kRun:
				std::printf("run: %d\n", static_cast<int>(fCheckBox->Value()));
				break;
			case kSave:
				std::printf("button: Save\n");
				break;
			case kAbout:
				std::printf("button: About\n");
				break;
			default:
				BView::MessageReceived(message);
				return;
		}
		std::fflush(stdout);
	}

private:
	BTextControl* fField;
	BCheckBox* fCheckBox;
	BButton* fSave;
	BButton* fAbout;
};

}	// namespace

int main(int argc, char** argv)
{
	if (argc != 5) {
		std::fprintf(stderr, "usage: %s LEFT TOP RIGHT BOTTOM\n", argv[0]);
		return 2;
	}
	display::Session display;
	BRect frame(std::strtof(argv[1], nullptr), std::strtof(argv[2], nullptr), std::strtof(argv[3], nullptr),
		std::strtof(argv[4], nullptr));
	auto* window = new BWindow(frame, "Kits Demo", B_TITLED_WINDOW, B_NOT_V_RESIZABLE);
	window->AddChild(new DemoView);
	if (!window->Lock())
		return 1;
	window->Show();
	thread_id thread = window->Thread();
	window->Unlock();
	status_t exitValue = 0;
	status_t waited = wait_for_thread(thread, &exitValue);
	std::printf("window thread ended: %s\n", waited == B_OK ? "yes" : "no");
	std::fflush(stdout);
	display.End();
	return waited == B_OK ? 0 : 1;
}
