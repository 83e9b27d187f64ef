// SPDX-License-Identifier: Apache-2.0
// The administration forms change the service, so a request for one of their
// actions must be a POST from a page of this service: it carries the token
// that the page embedded for its session, and its Origin (or else Referer)
// names no other host. A page of another site can then neither make a
// logged-in administrator's browser change anything nor read the token.
#pragma once

#include <string>

#include "http/web_types.h"

namespace dedi::service {

struct Session;

inline constexpr const char* kFormTokenParam = "token";

// The session's form token, made on first use.
const std::string& FormToken(Session& session);
// The hidden field that carries it, for the forms of the pages.
std::string FormTokenField(Session& session);

// False when the request names a page of another site as its sender
// (Origin, or else Referer); programs name none.
bool FromThisSite(const WebRequest& request);

// True when the request may run an administration action for `session`.
bool IsSameSiteFormPost(const WebRequest& request, const Session& session);

// The answer to a request refused by the check.
WebAnswer ForbiddenAnswer();

}  // namespace dedi::service
