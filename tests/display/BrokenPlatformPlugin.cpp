// Looks like a Qt platform plugin to anyone reading its metadata, but is
// no platform integration: Qt finds it, cannot start it and gives up.
#include <QObject>
#include <QtPlugin>

class BrokenPlatformPlugin : public QObject {
	Q_OBJECT
	Q_PLUGIN_METADATA(IID "org.qt-project.Qt.QPA.QPlatformIntegrationFactoryInterface.5.3" FILE "BrokenPlatformPlugin.json")
};

#include "BrokenPlatformPlugin.moc"
