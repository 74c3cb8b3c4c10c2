// A file dropped anywhere but on an upload slot would make the browser open it
// in place of the page, and every loaded table would be lost. The window takes
// such drops and does nothing with them; a slot's card handles its own drops
// first (it cancels them), and those pass untouched.
export function refuseStrayDrops(target: Window): void {
  const refuse = (event: DragEvent) => {
    if (event.defaultPrevented) return;
    event.preventDefault();
    if (event.dataTransfer) event.dataTransfer.dropEffect = 'none';
  };
  target.addEventListener('dragover', refuse);
  target.addEventListener('drop', refuse);
}
