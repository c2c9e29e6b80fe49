// The least a Qt 6 program can show: one empty top-level window of the size
// of Kaltro's (302 x 142 pixels), titled as it is. The yardstick for start-up.
#include <QApplication>
#include <QWidget>

int main(int argc, char** argv)
{
	QApplication application(argc, argv);
	QWidget window;
	window.setWindowTitle(QStringLiteral("Kaltro"));
	window.resize(302, 142);
	window.show();
	return QApplication::exec();
}
