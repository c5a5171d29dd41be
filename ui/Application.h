#pragma once
#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ComPtr.h"

class TForm;

// A filter sees every queued message before it is dispatched and returns true to mark it handled.
using TMessageFilter = std::function<bool(MSG&)>;

// The program's one application object: message loop, filters, modal loops, the error box.
class TApplication {
public:
  TApplication();
  void Initialize();
  void Run(TForm& mainForm);
  void Terminate();
  bool Terminated() const { return terminated; }
  void ProcessMessages();
  bool RunModalLoop(const std::function<bool()>& done);

  int AddMessageFilter(TMessageFilter filter);
  void RemoveMessageFilter(int id);

  void ShowError(const std::string& text);

  std::string Title = "Quillora";
  // When set, errors go here instead of the message box (tests watch them this way).
  std::function<void(const std::string&)> OnError;

private:
  void FormDestroyed(TForm& form);
  bool PumpOne(bool wait);
  bool FilterMessage(MSG& msg);

  struct TFilterEntry {
    int id;
    TMessageFilter filter;
  };
  std::vector<TFilterEntry> filters;
  int nextFilterId = 1;
  TForm* mainForm = nullptr;
  bool terminated = false;
  DWORD uiThread = 0;
  std::optional<TComInitialization> com;
};

TApplication& Application();
