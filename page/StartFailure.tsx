// What the page shows instead of the workbench when the core's module cannot
// be loaded (a failed download, a browser without WebAssembly): the page can
// do nothing without it, so it says so rather than stay blank.
export function StartFailure() {
  return (
    <section class="panel shell start-failure">
      <div class="error-message" role="alert">
        计算模块加载失败，请刷新页面重试。
      </div>
    </section>
  );
}
