/*
 * Gets a document's display name from its path through text::display_name.
 */
#include "gui/state/document.hpp"

#include "text/path.hpp"

namespace gui {

std::string Document::display_name() const { return text::display_name(path); }

}  // namespace gui
