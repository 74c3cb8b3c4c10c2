// The browser's facilities behind the open-feedback screen's effects: the
// rewrite service's requests of one screen session, downloads, and bringing
// the results or the message into view.
import { saveFile } from '../file_save';
import { scrollIntoViewAfter } from '../scroll_and_paint';
import { RewriteRequests } from './rewrite_requests';
import type { OpinionPerformers } from './opinion_store';

export function browserOpinionPerformers(): OpinionPerformers {
  const requests = new RewriteRequests();
  return {
    sendRewrite: (request, report) => requests.send(request, report),
    saveFile,
    scrollIntoView: scrollIntoViewAfter,
    close: () => requests.close(),
  };
}
