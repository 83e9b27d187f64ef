// SPDX-License-Identifier: Apache-2.0
// The header fields that tell a browser what it may do with an answer. A
// command's answer carries the caller's text as it is, in the content type
// of the pages (program clients rely on both), so a browser must run and
// load nothing in it; the pages follow their policy; the administrator's
// pages are never kept in a cache.
#pragma once

#include <string>

#include "http/web_types.h"

namespace dedi::service {

// `path` as the request named it.
void ApplyBrowserPolicy(const std::string& path, WebAnswer& answer);

}  // namespace dedi::service
