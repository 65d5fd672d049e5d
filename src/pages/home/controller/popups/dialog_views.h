#pragma once

// The modal dialogs the home page opens: the names the dialog stack knows
// them by (the names of their views) and the sizes they open at.
namespace dialogs {

inline constexpr auto kLogin = "LoginPage";
inline constexpr auto kRegister = "RegisterPage";
inline constexpr auto kCdk = "HomeCdkView";
inline constexpr auto kReturnSuccess = "ReturnIPSuccessWidget";
inline constexpr auto kReturnFailed = "ReturnIPFailedWidget";

struct View
{
    const char *name;
    int width;
    int height;
};

inline constexpr View kLoginView{kLogin, 300, 420};
inline constexpr View kRegisterView{kRegister, 300, 420};
inline constexpr View kFeedbackView{"HomeNewfeedbackView", 340, 479};
inline constexpr View kCdkView{kCdk, 270, 170};
// The views above, which open on the stack; the refund results open at a
// fixed place.
inline constexpr View kStackViews[]{kLoginView, kRegisterView, kFeedbackView, kCdkView};
inline constexpr int kReturnWidth = 300;
inline constexpr int kReturnHeight = 240;

} // namespace dialogs
