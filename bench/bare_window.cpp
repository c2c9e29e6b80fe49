// Yardsticks for start-up: the least a Qt 6 program can show, one empty
// top-level window of the size of Kaltro's (302 x 142 pixels) titled as it
// is; and, to tell Kaltro's own cost from Qt's, the same window holding
// Kaltro's controls, made on the main thread or, as Kaltro's display does,
// on a thread of its own.
//
//   bench_bare_window                  the empty window
//   bench_bare_window --controls       with a box, a text field, a check box and two buttons
//   bench_bare_window --controls --thread

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <cstring>
#include <thread>

namespace {

void AddControls(QWidget* window)
{
	auto* box = new QGroupBox(window);
	box->setGeometry(5, 5, 292, 92);
	(new QLabel(QStringLiteral("Output"), box))->setGeometry(5, 10, 45, 20);
	(new QLineEdit(box))->setGeometry(52, 10, 232, 20);
	(new QCheckBox(QStringLiteral("Run script on save"), box))->setGeometry(12, 46, 200, 20);
	(new QPushButton(QStringLiteral("About..."), window))->setGeometry(56, 110, 117, 25);
	(new QPushButton(QStringLiteral("Save"), window))->setGeometry(179, 110, 117, 25);
}

int Run(int argc, char** argv, bool controls)
{
	QApplication application(argc, argv);
	QWidget window;
	window.setWindowTitle(QStringLiteral("Kaltro"));
	window.resize(302, 142);
	if (controls)
		AddControls(&window);
	window.show();
	return QApplication::exec();
}

bool Has(int argc, char** argv, const char* option)
{
	for (int i = 1; i < argc; i++) {
		if (std::strcmp(argv[i], option) == 0)
			return true;
	}
	return false;
}

}	// namespace

int main(int argc, char** argv)
{
	const bool controls = Has(argc, argv, "--controls");
	if (!Has(argc, argv, "--thread"))
		return Run(argc, argv, controls);
	int status = 0;
	std::thread display([&] { status = Run(argc, argv, controls); });
	display.join();
	return status;
}
