// The browser's facilities behind the open-feedback screen's effects: the
// rewrite service's requests of one screen session, and downloads.
import { saveFile } from '../file_save';
import { RewriteRequests } from './rewrite_requests';
import type { OpinionPerformers } from './opinion_store';

export function browserOpinionPerformers(): OpinionPerformers {
  const requests = new RewriteRequests();
  return {
    sendRewrite: (request, report) => requests.send(request, report),
    saveFile,
    close: () => requests.close(),
  };
}
