// An open file-system node. The descriptor is close-on-exec, so no child
// program inherits it, and is closed with the object.
#pragma once

#include "SupportDefs.h"

class BNode {
public:
	BNode();
	BNode(const BNode&) = delete;
	BNode& operator=(const BNode&) = delete;
	virtual ~BNode();

	// B_OK while a node is open; otherwise B_NO_INIT or why opening failed.
	status_t InitCheck() const;
	// Closes the node.
	void Unset();

protected:
	// Takes over an open descriptor, or records why there is none.
	void SetDescriptor(int fd, status_t status);
	int Descriptor() const;

private:
	int fFd;
	status_t fStatus;
};
