#pragma once
// A scratch workspace folder for the desktop tests, removed at the end, and
// a document's text replaced as the code field would.
#include <string_view>

#include "../../support/temp_dir.hpp"
#include "gui/state/document.hpp"

namespace gui::testing {

using Workspace = test_support::TempDir;

// Replaces the document's text as the code field would, so that its
// modified flag knows.
inline void retype(Document& doc, std::string_view text) {
  doc.editor.model.attach(doc.text);
  doc.editor.model.select_all(doc.text);
  doc.editor.model.insert(doc.text, text);
}

}  // namespace gui::testing
