#pragma once
// Window and dialog wrappers: a window or a modal dialog bound to an object whose virtual handlers
// receive its messages. The object pointer lives in the window's first extra word (dialogs: their
// user word), so the class procedure finds the object from the handle.

#include <cstdint>
#include <string_view>

#include "platform/dialog.h"
#include "platform/window.h"

// Keeps the module instance that windows, dialogs and resources use (set once at start).
void SetInstanceHandle(platform::InstanceHandle instance);
platform::InstanceHandle GetInstanceHandle();

class Window {
 public:
  explicit Window(platform::WindowHandle handle = nullptr) : m_hwnd(handle) {}
  // Destroys the window when the handle still names one.
  virtual ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  virtual void OnCreate(platform::CreateStruct* createStruct);
  virtual platform::LResult WndProc(uint32_t message, platform::WParam wParam, platform::LParam lParam);

  // `outer` is the outer rectangle; returns the new handle, also kept in the object.
  platform::WindowHandle Create(uint32_t exStyle, std::string_view className, std::string_view title,
                                uint32_t style, const platform::Rect* outer, platform::WindowHandle parent,
                                platform::MenuHandle menu);
  static platform::LResult StaticWndProc(platform::WindowHandle window, uint32_t message,
                                         platform::WParam wParam, platform::LParam lParam);

  platform::WindowHandle Handle() const { return m_hwnd; }

 protected:
  platform::WindowHandle m_hwnd;
};

class Dialog : public Window {
 public:
  Dialog() = default;
  ~Dialog() override;

  // Runs the dialog of `templateId` modally over `parent`; returns what it ended with.
  intptr_t DoModal(platform::WindowHandle parent, int templateId);
  // Default: OK ends with 0, Cancel with -1 (both handled); everything else is not handled.
  virtual intptr_t DlgProc(uint32_t message, platform::WParam wParam, platform::LParam lParam);

 private:
  static intptr_t StaticDlgProc(platform::WindowHandle dialog, uint32_t message, platform::WParam wParam,
                                platform::LParam lParam);
};

// The window-class record: filled with the defaults by Init, changed by the caller, registered.
class WindowClass {
 public:
  void Init(std::string_view className);
  bool Register();
  platform::WindowClassDesc& Desc() { return m_desc; }

 private:
  platform::WindowClassDesc m_desc;
};
