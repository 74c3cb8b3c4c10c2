// The bar across the top of the workbench: brand, desktop download, status.
const DESKTOP_INSTALLER = '/desktop/releases/v1.1.0/corvana_1.1.0_x64-setup.exe';

export function TopBar() {
  return (
    <header class="topbar">
      <div class="brand-mark" aria-hidden="true">
        访
      </div>
      <div class="brand-copy">
        <strong>交付岚枢</strong>
        <span>日报 · 周报 · 实时看板</span>
      </div>
      <a class="desktop-download" href={DESKTOP_INSTALLER} download aria-label="下载岚枢 Windows 桌面版">
        <span aria-hidden="true">↓</span>
        <span>下载桌面版</span>
        <small>Windows</small>
      </a>
      <div class="topbar-status">
        <span aria-hidden="true"></span> 本地安全处理
      </div>
    </header>
  );
}
