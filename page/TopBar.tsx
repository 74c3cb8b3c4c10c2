// The bar across the top of a screen: brand, desktop download, status. The
// workbench's is the default; the open-feedback screen gives its own subtitle
// and status and leaves the download link without its accessible label.
const DESKTOP_INSTALLER = '/desktop/releases/v1.1.0/corvana_1.1.0_x64-setup.exe';

export function TopBar({
  subtitle = '日报 · 周报 · 实时看板',
  status = ' 本地安全处理',
  downloadLabel = '下载岚枢 Windows 桌面版',
}: {
  subtitle?: string;
  status?: string;
  downloadLabel?: string | null;
}) {
  return (
    <header class="topbar">
      <div class="brand-mark" aria-hidden="true">
        访
      </div>
      <div class="brand-copy">
        <strong>交付岚枢</strong>
        <span>{subtitle}</span>
      </div>
      <a class="desktop-download" href={DESKTOP_INSTALLER} download aria-label={downloadLabel ?? undefined}>
        <span aria-hidden="true">↓</span>
        <span>下载桌面版</span>
        <small>Windows</small>
      </a>
      <div class="topbar-status">
        <span aria-hidden="true"></span>
        {status}
      </div>
    </header>
  );
}
