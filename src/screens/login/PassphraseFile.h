// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

class HostPlatform;

// The text file that keeps a new anonymous account's number and passphrase:
// "halvex-account-<number>.txt" in the downloads folder (the documents
// folder when the host knows no downloads folder), readable by its owner
// only, since it holds a secret.
class PassphraseFile {
public:
    struct Outcome {
        bool saved = false;
        // The file's path when saved, otherwise the failure's text.
        QString detail;
    };

    // "halvex-account-" + the number without anything but A-Z, a-z, 0-9, "-".
    static QString fileName(const QString &accountNumber);
    // The folder the file goes to: downloads, else documents.
    static QString folder(const HostPlatform &host);
    // Writes body as UTF-8 into folder/fileName(accountNumber), replacing an
    // existing file and creating the folder when it is missing; blocking, so
    // callers run it off the UI thread.
    static Outcome save(const QString &folder, const QString &accountNumber, const QString &body);
};
