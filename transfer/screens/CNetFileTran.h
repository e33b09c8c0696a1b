#pragma once

// The notice that files are being sent.
class CNetFileTran {
public:
    // Sends it to every connected peer.
    static void sendFileTransFinish();
    // On receipt: opens the transfer-state screen on the received files.
    static void recvFileTransFinish();
};
