// Script classes of the menus: IMenu (over a menu handle) and IMenuEx (the extended menu), each
// in its interface's order, the module function EndMenuEx, and the menus that scripts construct,
// SMenu and SMenuEx, which add no methods of their own.
//
// An SMenu or SMenuEx object owns the reference its menu starts with; its finalizer gives back
// that reference only, so a popup still showing the menu keeps it until the popup ends.
#include <kuvo4/kuvo4.h>

#include "exports.h"

using namespace KUVO;

namespace {

// A sub-menu keeps alive the SMenuEx object that made its tree, so it never outlives it.
struct MenuLink {
  typedef SMenuEx Owner;
  static constexpr char kName[] = "__menu";
};
typedef qjsbind::KeepsOwner<MenuLink> KeepsMenu;

SMenu* NewMenu() { return new SMenu(0); }
SMenuEx* NewMenuEx() { return new SMenuEx(); }

}  // namespace

void Exp_IMenu(qjsbind::Module* module) {
  qjsbind::JsClass<IMenu> k(module, "IMenu");
  k.NewClass(qjsbind::JsClass<IObjRef>::Id());
  k.AddFunc("Attach", &IMenu::Attach)
      .AddFunc("Detach", &IMenu::Detach)
      .AddFunc("GetHMenu", &IMenu::GetHMenu)
      .AddFunc("LoadMenu", &IMenu::LoadMenu)
      .AddFunc("LoadMenu2", &IMenu::LoadMenu2)
      .AddFunc("SetIconSkin", &IMenu::SetIconSkin)
      .AddFunc("InsertMenu", &IMenu::InsertMenu)
      .AddFunc("AppendMenu", &IMenu::AppendMenu)
      .AddFunc("CheckMenuItem", &IMenu::CheckMenuItem)
      .AddFunc("CheckMenuRadioItem", &IMenu::CheckMenuRadioItem)
      .AddFunc("DeleteMenu", &IMenu::DeleteMenu)
      .AddFunc("TrackPopupMenu", &IMenu::TrackPopupMenu)
      .AddFunc("DestroyMenu", &IMenu::DestroyMenu)
      .AddFunc("ModifyMenuString", &IMenu::ModifyMenuString)
      .AddFunc("SetMenuUserData", &IMenu::SetMenuUserData)
      .AddFunc("GetMenuUserData", &IMenu::GetMenuUserData)
      .AddFunc("GetContextHelpId", &IMenu::GetContextHelpId)
      .AddFunc("SetContextHelpId", &IMenu::SetContextHelpId)
      .AddFunc("GetSubMenu", &IMenu::GetSubMenu);
}

void Exp_IMenuEx(qjsbind::Module* module) {
  qjsbind::JsClass<IMenuEx> k(module, "IMenuEx");
  k.NewClass(qjsbind::JsClass<IObjRef>::Id());
  k.AddFunc("LoadMenu", &IMenuEx::LoadMenu)
      .AddFunc("LoadMenu2", &IMenuEx::LoadMenu2)
      .AddFunc("InsertMenu", &IMenuEx::InsertMenu)
      .AddFunc("AppendMenu", &IMenuEx::AppendMenu)
      .AddFunc("CheckMenuItem", &IMenuEx::CheckMenuItem)
      .AddFunc("CheckMenuRadioItem", &IMenuEx::CheckMenuRadioItem)
      .AddFunc("DeleteMenu", &IMenuEx::DeleteMenu)
      .AddFunc("TrackPopupMenu", &IMenuEx::TrackPopupMenu)
      .AddFunc("DestroyMenu", &IMenuEx::DestroyMenu)
      .AddFunc("ModifyMenuString", &IMenuEx::ModifyMenuString)
      .AddFunc("SetMenuUserData", &IMenuEx::SetMenuUserData)
      .AddFunc("GetMenuUserData", &IMenuEx::GetMenuUserData)
      .AddFunc("GetContextHelpId", &IMenuEx::GetContextHelpId)
      .AddFunc("SetContextHelpId", &IMenuEx::SetContextHelpId)
      .AddFunc("GetSubMenu", &IMenuEx::GetSubMenu, KeepsMenu());
  qjsbind::ExportFunc(module, "EndMenuEx", &KUVO::EndMenuEx);
}

void Exp_SMenu(qjsbind::Module* module) {
  qjsbind::JsClass<SMenu> k(module, "SMenu");
  k.NewClass(qjsbind::JsClass<IMenu>::Id());
  k.AddCtor<&NewMenu>();
}

void Exp_SMenuEx(qjsbind::Module* module) {
  qjsbind::JsClass<SMenuEx> k(module, "SMenuEx");
  k.NewClass(qjsbind::JsClass<IMenuEx>::Id());
  k.AddCtor<&NewMenuEx>();
}
