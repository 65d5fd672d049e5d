#pragma once

// The names of the modal dialogs the home page opens, as the dialog stack
// knows them (the names of their views).
namespace dialogs {

inline constexpr auto kLogin = "LoginPage";
inline constexpr auto kRegister = "RegisterPage";
inline constexpr auto kCdk = "HomeCdkView";
inline constexpr auto kReturnSuccess = "ReturnIPSuccessWidget";
inline constexpr auto kReturnFailed = "ReturnIPFailedWidget";

} // namespace dialogs
