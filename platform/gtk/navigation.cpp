/*
 * Routes a web view's navigation and new-window decisions through the navigation policy and
 * carries out its verdict. keep_on_own_origin connects the signal handler, which packs WebKit's
 * action into a NavigationRequest, asks decide_navigation, and then lets WebKit proceed, hands the
 * address to the callback, or drops it.
 */
#include "platform/gtk/navigation.hpp"

#include "platform/gtk/schemes.hpp"
#include "platform/navigation_policy.hpp"

namespace platform::gtk {
namespace {

NavigationKind kind_of(WebKitNavigationType type) {
  switch (type) {
    case WEBKIT_NAVIGATION_TYPE_LINK_CLICKED: return NavigationKind::LinkClicked;
    case WEBKIT_NAVIGATION_TYPE_FORM_SUBMITTED: return NavigationKind::FormSubmitted;
    case WEBKIT_NAVIGATION_TYPE_BACK_FORWARD: return NavigationKind::BackForward;
    case WEBKIT_NAVIGATION_TYPE_RELOAD: return NavigationKind::Reload;
    case WEBKIT_NAVIGATION_TYPE_FORM_RESUBMITTED: return NavigationKind::FormResubmitted;
    default: return NavigationKind::Other;
  }
}

gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                          gpointer data) {
  // Other decisions, such as those on responses, stay with WebKit's default. The cast below is
  // valid only for these two types.
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    return FALSE;
  }
  WebKitNavigationAction* action =
      webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  NavigationRequest request;
  // A std::string may not be built from null, so a missing address becomes an empty one for the
  // policy to judge.
  request.address = uri != nullptr ? uri : "";
  request.target = type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION ? NavigationTarget::NewWindow
                                                                           : NavigationTarget::ThisView;
  // Clicking a link that opens a new window gives NewWindow with LinkClicked.
  request.kind = kind_of(webkit_navigation_action_get_navigation_type(action));
  request.user_gesture = webkit_navigation_action_is_user_gesture(action) != FALSE;
  switch (decide_navigation(request, APP_ORIGIN)) {
    case NavigationVerdict::Follow:
      webkit_policy_decision_use(decision);
      break;
    case NavigationVerdict::OpenOutside:
      // The view must drop the navigation too, or the address would open in both places.
      webkit_policy_decision_ignore(decision);
      (*static_cast<OpenOutside*>(data))(view, request.address);
      break;
    case NavigationVerdict::Refuse:
      webkit_policy_decision_ignore(decision);
      break;
  }
  // TRUE tells WebKit the decision is made and stops further handlers, so a second callback
  // connected to the same view would not be asked.
  return TRUE;
}

}  // namespace

void keep_on_own_origin(WebKitWebView* view, OpenOutside open_outside) {
  // The signal connection owns this heap copy and deletes it when the handler is disconnected or
  // the view is finalized. The callback must not be empty, as it is called unchecked.
  g_signal_connect_data(view, "decide-policy", G_CALLBACK(on_decide_policy), new OpenOutside(std::move(open_outside)),
                        [](gpointer data, GClosure*) { delete static_cast<OpenOutside*>(data); }, GConnectFlags{});
}

}  // namespace platform::gtk
