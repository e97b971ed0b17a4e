#pragma once
// The kinds of text that views colour with the edition's colours
// (IBranding::getTextColor). The underlying type is fixed so that any int,
// not only the four kinds, may be handed over: an unknown kind has a colour
// of its own in every edition.

namespace qx {
namespace view {

enum TextType : int { TEXT_LINK = 0, TEXT_ALERT = 1, TEXT_NORMAL = 2, TEXT_TITLE_MESSAGE = 3 };

} // namespace view
} // namespace qx
