#pragma once

#include <QString>

// The HTML of the service's messages and release notes, made safe to render
// with the toolkit's rich text: a small set of tags is kept (paragraphs,
// line breaks, emphasis, spans and divs, lists, links, images, headings,
// simple tables, font colour) with a few plain attributes each; scripts,
// styles, frames, objects and forms go with their content, any other tag
// goes and its text stays, event handlers and inline styles go, and links
// and pictures keep only http and https addresses.  Text outside the tags is
// kept as text.
namespace SafeHtml {

QString clean(const QString &html);

// Whether `address` is an http or https address with a host (what links and
// pictures may point at).
bool isWebAddress(const QString &address);

} // namespace SafeHtml
