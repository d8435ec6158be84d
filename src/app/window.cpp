/*
 * Routes window and dialog messages to C++ objects and fills in window classes that do so. The
 * object's address travels as the creation parameter, is stored in the window on the first create
 * or init message, and is read back for later ones to reach the virtual handlers. The instance
 * handle is shared state: set it before creating a window, running a dialog or calling
 * WindowClass::Init, which copies it.
 */
#include "app/window.h"

namespace {
platform::InstanceHandle g_instance = nullptr;
}  // namespace

void SetInstanceHandle(platform::InstanceHandle instance) {
  // The common controls need no set-up here: the dialogs' controls come with the layer.
  g_instance = instance;
}

platform::InstanceHandle GetInstanceHandle() {
  return g_instance;
}

// ---- Window ---------------------------------------------------------------------------------------

Window::~Window() {
  // The handle is not cleared when the window is destroyed by other means, so it may be stale
  // here.
  if (m_hwnd && platform::IsWindow(m_hwnd)) {
    // The object is going away: nothing may reach it through the window any more.
    platform::SetWindowWord(m_hwnd, 0, 0);
    // Messages sent during destruction find a zero word and get default handling; a derived
    // class's overrides are already gone by now.
    platform::DestroyWindow(m_hwnd);
  }
}

void Window::OnCreate(platform::CreateStruct*) {}

platform::LResult Window::WndProc(uint32_t message, platform::WParam wParam, platform::LParam lParam) {
  return platform::DefWindowProcedure(m_hwnd, message, wParam, lParam);
}

platform::WindowHandle Window::Create(uint32_t exStyle, std::string_view className, std::string_view title,
                                      uint32_t style, const platform::Rect* outer,
                                      platform::WindowHandle parent, platform::MenuHandle menu) {
  platform::Rect r = outer ? *outer : platform::Rect{};
  // StaticWndProc picks up this pointer while the call is still running, so OnCreate runs before
  // Create returns.
  m_hwnd = platform::CreateWindowEx(exStyle, className, title, style, r.left, r.top, r.Width(), r.Height(),
                                    parent, menu, g_instance, this);
  return m_hwnd;
}

platform::LResult Window::StaticWndProc(platform::WindowHandle window, uint32_t message,
                                        platform::WParam wParam, platform::LParam lParam) {
  if (message == platform::kWmCreate) {
    auto* createStruct = reinterpret_cast<platform::CreateStruct*>(lParam);
    auto* self = static_cast<Window*>(createStruct->createParam);
    if (!self) return platform::DefWindowProcedure(window, message, wParam, lParam);
    // OnCreate and the default WndProc use m_hwnd, so it must be set before either runs.
    self->m_hwnd = window;
    platform::SetWindowWord(window, 0, reinterpret_cast<intptr_t>(self));
    self->OnCreate(createStruct);
    return self->WndProc(message, wParam, lParam);
  }
  auto* self = reinterpret_cast<Window*>(platform::GetWindowWord(window, 0));
  // Covers messages that arrive before the create message has stored the pointer.
  if (!self) return platform::DefWindowProcedure(window, message, wParam, lParam);
  return self->WndProc(message, wParam, lParam);
}

// ---- Dialog ---------------------------------------------------------------------------------------

Dialog::~Dialog() {
  // A dialog lives only while DoModal runs; its window is gone by now.
  m_hwnd = nullptr;
}

intptr_t Dialog::DoModal(platform::WindowHandle parent, int templateId) {
  intptr_t result = platform::DialogBoxParam(g_instance, templateId, parent, StaticDlgProc,
                                             reinterpret_cast<platform::LParam>(this));
  // The modal loop has ended and the handle is dead, so the object must not keep it.
  m_hwnd = nullptr;
  return result;
}

intptr_t Dialog::DlgProc(uint32_t message, platform::WParam wParam, platform::LParam) {
  // For a button, the high word is the notification code, and 0 means a click.
  if (message == platform::kWmCommand && platform::HiWord(wParam) == 0) {
    if (platform::LoWord(wParam) == platform::kIdButtonOk) {
      platform::EndDialog(m_hwnd, 0);
      return 1;
    }
    if (platform::LoWord(wParam) == platform::kIdButtonCancel) {
      platform::EndDialog(m_hwnd, -1);
      return 1;
    }
  }
  return 0;
}

intptr_t Dialog::StaticDlgProc(platform::WindowHandle dialog, uint32_t message, platform::WParam wParam,
                               platform::LParam lParam) {
  if (message == platform::kWmInitDialog) {
    auto* self = reinterpret_cast<Dialog*>(lParam);
    if (!self) return 0;
    self->m_hwnd = dialog;
    platform::SetWindowWord(dialog, platform::kDialogUserWord, lParam);
    // Here lParam carried the object pointer, so the handler gets 0 instead.
    return self->DlgProc(message, wParam, 0);
  }
  auto* self = reinterpret_cast<Dialog*>(platform::GetWindowWord(dialog, platform::kDialogUserWord));
  if (!self) return 0;
  return self->DlgProc(message, wParam, lParam);
}

// ---- WindowClass ----------------------------------------------------------------------------------

void WindowClass::Init(std::string_view className) {
  // Starting afresh discards earlier changes made through Desc(), so make them after Init.
  m_desc = platform::WindowClassDesc{};
  m_desc.style = platform::kCsHRedraw | platform::kCsVRedraw;
  m_desc.procedure = Window::StaticWndProc;
  m_desc.classExtraBytes = 0;
  // StaticWndProc reads this slot at offset 0; it takes 8 bytes in a 64-bit build.
  m_desc.windowExtraBytes = sizeof(intptr_t);  // the object pointer
  m_desc.instance = g_instance;
  m_desc.cursor = platform::LoadArrowCursor();
  m_desc.background = 0xFFFFFFFF;  // white
  m_desc.className = className;
}

bool WindowClass::Register() {
  return platform::RegisterWindowClass(m_desc);
}
