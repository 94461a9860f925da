#pragma once
// The resources tree that ships beside the executable: images at the top level, and the folders
// "Sound", "Turntables" and "Lottie". Looked up by name, extension and folder.

#include <QString>

namespace jubrix::Resources {

// The tree in use: $JUBRIX_RESOURCES when set, else "resources" beside the executable, else
// "../share/jubrix" relative to it (an installed prefix: bin/jubrix and share/jubrix/).
QString root();
// Overrides the tree (tests, tools); an empty path returns to the default search.
void setRoot(const QString& path);

// Full path of name.extension in folder ("" for the top level), or empty when absent.
QString path(const QString& name, const QString& extension, const QString& folder = {});

} // namespace jubrix::Resources
