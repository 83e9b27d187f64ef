// SPDX-License-Identifier: Apache-2.0
// Reading a request target and a form body into a WebRequest: the path is
// percent-decoded ('+' stays), names and values of the query and of an
// application/x-www-form-urlencoded body also turn '+' into a blank.
#pragma once

#include <string>
#include <string_view>

#include "http/web_types.h"

namespace dedi::service {

// "%41" becomes "A"; a '%' not followed by two hexadecimal digits stays as it is.
std::string PercentDecode(std::string_view text, bool plus_is_blank);

// Sets the path and appends the query's parameters, in order.
void ReadTarget(std::string_view target, WebRequest& request);
// Appends the parameters of a form body when the content type names one.
void ReadFormBody(std::string_view content_type, std::string_view body, WebRequest& request);

}  // namespace dedi::service
