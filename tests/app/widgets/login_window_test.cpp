// Text typed as the sign-in dialog opens, before its field has the keyboard,
// lands in that field: none of it is lost in the frames the focus takes.
#include "app/widgets/login_dialog.hpp"

#include <gtest/gtest.h>

#include <imgui.h>

#include "tests/app/support/ui_harness.hpp"

namespace app::widgets::login_dialog {
namespace {

// The shell's way: the dialog drawn while it is open, after what is behind it.
struct Shell {
    const i18n::I18n i18n{"en"};
    testing::UiHarness harness;
    login::LoginDialog dialog;
    testing::UiHarness::Scene scene = [this](ui::Ui& ui) {
        if (dialog.open)
            (void)login_window(ui, i18n, dialog, {});
    };
    Shell() { harness.settle(scene); }
};

TEST(LoginWindow, KeysTypedAsTheDialogOpensReachItsFirstField) {
    // From the frame the dialog opens, one character a frame; then the same
    // again with two frames between the opening and the first character.
    for (const int idle : {0, 2}) {
        Shell shell;
        auto& [i18n, harness, dialog, scene] = shell;
        dialog.show();
        for (int i = 0; i < idle; ++i)
            harness.frame(scene);
        for (const char* typed : {"a", "z", "i", "z"})
            harness.type(typed, scene);
        for (int i = 0; i < 3; ++i)
            harness.frame(scene);
        EXPECT_EQ(dialog.form.email, "aziz") << idle << " frames before typing";
        const ui::Probe* field = harness.probes().find("login.email");
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->focused);

        // Once the field has the keyboard, text goes straight in, and
        // nothing typed before comes back.
        harness.type("a", scene);
        harness.frame(scene);
        EXPECT_EQ(dialog.form.email, "aziza");
    }
}

TEST(LoginWindow, KeysTypedAfterTheDialogClosedGoNowhereLater) {
    Shell shell;
    auto& [i18n, harness, dialog, scene] = shell;
    dialog.show();
    harness.type("x", scene);
    dialog.close();
    harness.frame(scene);
    harness.frame(scene);
    dialog.show();
    for (int i = 0; i < 4; ++i)
        harness.frame(scene);
    EXPECT_EQ(dialog.form.email, "") << "what was typed into a dialog that closed is not held for the next";
}

} // namespace
} // namespace app::widgets::login_dialog
